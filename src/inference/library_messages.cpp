/*
 * Builds the texts of the loader's and the binding's message boxes by plain string concatenation,
 * and shows them through ShowMessageOnThread. Each message function is pure: it takes paths, names
 * or error numbers and returns one string. The callers decide which message to show and under
 * which caption.
 */
#include "inference/library_messages.h"

#include "platform/message_box.h"

namespace tarsel {

void ShowLibraryWarningWideText(const std::string& heading, const std::string& message, const std::string& caption) {
  ShowMessageOnThread(heading, message, caption);
}

// The body is the same as the warning function's: heading, message and caption are passed on
// unchanged, so only the caption the caller chooses makes the two differ.
void ShowLibraryErrorWideCaption(const std::string& heading, const std::string& message, const std::string& caption) {
  ShowMessageOnThread(heading, message, caption);
}

std::string CudaLibraryMissingMessage(const std::string& path) {
  return "Warning! CUDA library file not found:\n" + path + "\nPlug-in will try to run on CPU";
}

std::string CudaLibraryFailedMessage(const std::string& path, int code) {
  return path + "\nWarning! CUDA library failed to load. Error: " + std::to_string(code);
}

// The name appears twice, at the top and again before the error. For example, "libc.so.6" with
// code 2 gives "libc.so.6\nWarning! System library failed to load.\nlibc.so.6 Error: 2".
std::string SystemLibraryFailedMessage(const std::string& name, int code) {
  return name + "\nWarning! System library failed to load.\n" + name + " Error: " + std::to_string(code);
}

std::string OpenCvLibraryMissingMessage(const std::string& path) {
  return "Warning! OpenCV DLL not found:\n" + path + "\nPlug-in will try to run on Tensorflow";
}

std::string OpenClLibraryMissingMessage(const std::string& path) {
  return "Warning! CORVANECL DLL not found:\n" + path;
}

// The text starts with a line break and names no path, only the error number.
std::string OpenCvLibraryFailedMessage(int code) {
  return "\nOpenCV library failed to load. Error: " + std::to_string(code);
}

std::string ModelResourceMissingMessage(int resourceId) {
  return "Corvan Loader failed to load model from resource: " + std::to_string(resourceId);
}

std::string MainLibraryFailedMessage(int code) {
  return "Corvan libs failed to load. Error: " + std::to_string(code) + "\n";
}

std::string ExistenceCheckFailedMessage(const std::string& path, const std::string& reason) {
  return "Corvan libs failed to load. Cannot tell whether this file exists:\n" + path + "\n" + reason;
}

// The code line always shows the same fixed number, whatever the error was. The instance name sits
// in angle brackets, so an empty name shows as "<>".
std::string ContextCreationFailedMessage(const std::string& errorText, const std::string& instanceName) {
  return "Corvane libs initialization error: Context creation failed:\n" + errorText + "\nCode:" + std::to_string(556) +
         "\n<" + instanceName + ">";
}

std::string NoContextMessage(const std::string& libraryPath) {
  return "Corvan libs initialization error: Context creation failed\n" + libraryPath;
}

std::string EntryPointMissingMessage(const std::string& libraryPath) {
  return "Corvan libs version incorrect:\n" + libraryPath;
}

std::string WrongVersionMessage(const std::string& libraryPath) {
  return "Corvan libs version invalid\n" + libraryPath;
}

}  // namespace tarsel
