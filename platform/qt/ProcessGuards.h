#pragma once

namespace lumiwand::qt {

// Opens /dev/null on whichever of standard input, output and error is closed, so that the next
// descriptor the process opens (the display connection, a sound file) cannot take its number
// and receive log lines. Call before anything opens a descriptor. False when /dev/null could
// not be opened in the place of a closed one.
bool openClosedStandardDescriptors();

// A reader of the log that goes away (`lumiwand 2>&1 | head -1`) must not end the app: writes to
// a pipe without a reader fail with EPIPE instead of killing the process.
void surviveBrokenPipes();

// A file-size limit (`ulimit -f`) must not end the app in the middle of a recording: a write
// past it fails with EFBIG instead, and the recorder keeps its whole lines and says why it
// stopped.
void surviveFileSizeLimit();

}  // namespace lumiwand::qt
