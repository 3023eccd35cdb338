// The system's error codes, their messages and the single report path.
// Operations return a code (0 = success); whoever started the work reports it
// once through error().
#pragma once

#include <cstdint>
#include <string>

#include "platform/audio_output.h"

namespace vz {

using OSErr = std::int16_t;

// File and memory conditions are negative; the system's own start at 666;
// small positive codes come from the audio device.
inline constexpr OSErr kNoErr = 0;
inline constexpr OSErr kOutOfMemory = -108;
inline constexpr OSErr kFileNotFound = -43;
inline constexpr OSErr kPositionError = -40;  // a seek in a file failed
inline constexpr OSErr kEndOfFile = -39;
inline constexpr OSErr kNoFreeName = -37;
inline constexpr OSErr kIOError = -36;
inline constexpr OSErr kCannotCreateOutput = -45;
inline constexpr OSErr kRecordWriteShort = -34;
inline constexpr OSErr kOperationFailed = -1;  // measuring the input; replacing a file
inline constexpr OSErr kSoundOutputBusy = kAudioDeviceBusy;
inline constexpr OSErr kBadSystemParameter = kAudioBadParameter;
inline constexpr OSErr kProgramBug = 666;
inline constexpr OSErr kCantRunHere = 668;
inline constexpr OSErr kNotImplemented = 670;
inline constexpr OSErr kUnsupportedFileType = 672;
inline constexpr OSErr kUnknownFileType = 673;
inline constexpr OSErr kDataCorrupted = 674;
inline constexpr OSErr kTypeMismatchesExtension = 675;
inline constexpr OSErr kBadCompressedRecord = 676;
inline constexpr OSErr kOutputTooLarge = 677;  // the 32-bit sizes of the output would overflow
inline constexpr OSErr kOutOfDiskSpace = 678;
inline constexpr OSErr kOutputExists = 679;
inline constexpr OSErr kOutputNotRegular = 680;  // a folder, device or link has the output's name
inline constexpr OSErr kIncompleteFile = 681;    // a KUV file its writer has not finished
inline constexpr OSErr kAIFCRefused = 682;

// The message of a code, or "No text available" when it has none.
const char* ErrorMessage(OSErr num);
bool HasMessage(OSErr num);

// "Sorry, error # N occurred.\n" followed by the message.
std::string ErrorReportText(OSErr num);
// The code of a text ErrorReportText made; false for any other text.
bool ReportedCode(const std::string& report, OSErr* num);

// ErrorReportText(num), then a line naming the file at fault and saying why
// in words, as the kuv tool says it: "/music/song.wav: No such file or
// directory".
std::string FileErrorReportText(OSErr num, const std::string& file, const std::string& cause);

// Shows the report titled "Oops" and returns once it has been dismissed.
void error(OSErr num);
// The same for a file that failed, with its name and the cause.
void error(OSErr num, const std::string& file, const std::string& cause);

}  // namespace vz
