#pragma once

// Sends FFmpeg's warnings and errors to the audio log instead of stderr. Whatever calls
// into FFmpeg (the recording encoder, the playback decoder) calls this first; the first
// call, from any thread, installs the hook and later ones do nothing.
void routeFFmpegLogToAudioLog();
