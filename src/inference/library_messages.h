// The message boxes of the inference library's loader and binding: their
// texts, built by pure functions, and the two ways they are shown.
#pragma once

#include <string>

namespace tarsel {

// Heading of every loader and binding box.
inline constexpr char kLibraryBoxHeading[] = "Corvane Kit";
// Caption of the loader's warnings.
inline constexpr char kLibraryWarningCaption[] = "Warning";
// Caption of the binding's boxes.
inline constexpr char kBindingErrorCaption[] = "Lumevo Corvane error";

// A loader warning: heading + ":\n" + message under the caption "Warning",
// shown on a thread of its own while the caller waits. (The texts are UTF-8
// on this platform, file paths included.)
void ShowLibraryWarningWideText(const std::string& heading, const std::string& message, const std::string& caption);
// A loader error, captioned with the program's folder.
void ShowLibraryErrorWideCaption(const std::string& heading, const std::string& message, const std::string& caption);

// Loader messages, numbered as the loader's cases. `code` is the system's
// error number of the failed load.
std::string CudaLibraryMissingMessage(const std::string& path);             // 1
std::string CudaLibraryFailedMessage(const std::string& path, int code);    // 2
std::string SystemLibraryFailedMessage(const std::string& name, int code);  // 3 (and 4 with a path)
std::string OpenCvLibraryMissingMessage(const std::string& path);           // 5
std::string OpenClLibraryMissingMessage(const std::string& path);           // 6
std::string OpenCvLibraryFailedMessage(int code);                           // 7
std::string ModelResourceMissingMessage(int resourceId);                    // 8
std::string MainLibraryFailedMessage(int code);                             // 9
// An existence test that could not tell whether `path` exists.
std::string ExistenceCheckFailedMessage(const std::string& path, const std::string& reason);

// Binding messages, boxes A to D.
std::string ContextCreationFailedMessage(const std::string& errorText, const std::string& instanceName);  // A
std::string NoContextMessage(const std::string& libraryPath);                                             // B
std::string EntryPointMissingMessage(const std::string& libraryPath);                                     // C
std::string WrongVersionMessage(const std::string& libraryPath);                                          // D

}  // namespace tarsel
