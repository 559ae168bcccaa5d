#pragma once

#include <QString>

#include <memory>

struct AVCodecContext;
struct AVFilterGraph;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

// Owners of FFmpeg's objects, each freed with its own function.
struct FFmpegDeleter
{
    void operator()(AVFormatContext *format) const;
    void operator()(AVCodecContext *codec) const;
    void operator()(AVPacket *packet) const;
    void operator()(AVFrame *frame) const;
    void operator()(AVFilterGraph *graph) const;
};

template<typename T>
using FFmpegPointer = std::unique_ptr<T, FFmpegDeleter>;

// FFmpeg's words for one of its error codes.
[[nodiscard]] QString ffmpegErrorText(int code);
