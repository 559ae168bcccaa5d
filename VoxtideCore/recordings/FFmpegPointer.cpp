/*
 * Releases each FFmpeg object through the library call for its type, and turns error codes into
 * text.
 */
#include "recordings/FFmpegPointer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

void FFmpegDeleter::operator()(AVFormatContext *format) const
{
    // Also closes the input that was opened, which avformat_free_context() would not do.
    avformat_close_input(&format);
}

void FFmpegDeleter::operator()(AVCodecContext *codec) const
{
    avcodec_free_context(&codec);
}

void FFmpegDeleter::operator()(AVPacket *packet) const
{
    av_packet_free(&packet);
}

void FFmpegDeleter::operator()(AVFrame *frame) const
{
    av_frame_free(&frame);
}

void FFmpegDeleter::operator()(AVFilterGraph *graph) const
{
    avfilter_graph_free(&graph);
}

QString ffmpegErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // The result can be ignored: an unknown code still gets a generic message.
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}
