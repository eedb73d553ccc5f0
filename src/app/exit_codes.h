// The process exit codes of tarsel.
#pragma once

namespace tarsel {

enum ExitCode : int {
  kExitOk = 0,
  kExitCommandLineRefused = 1,    // bad option value, unreadable or empty input folder
  kExitPhotoFailed = 2,           // command-line mode: a photo could not be loaded or saved
  kExitOutputFolderFailed = 3,    // command-line mode: the output folder could not be made
  kExitUnexpectedError = 4,       // an error nothing else handled; its text was shown
  kExitInferenceUnavailable = -1, // the inference library or its models could not be loaded
};

}  // namespace tarsel
