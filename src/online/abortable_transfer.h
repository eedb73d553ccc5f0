// A transfer that another thread can end at once. The program's closing must
// not wait for a server that has stopped talking: the thread that closes
// raises the abort, and every transfer running under it returns at once
// instead of sitting out its time-outs.
#pragma once

#include <curl/curl.h>

#include "online/transfer_abort.h"

namespace tarsel {

// Performs `request` as curl_easy_perform would (its own time-outs apply),
// except that abort.Abort() from any thread ends it at once with
// CURLE_ABORTED_BY_CALLBACK. A transfer started after the abort fails without
// contacting anything.
CURLcode PerformAbortableTransfer(CURL* request, TransferAbort& abort);

}  // namespace tarsel
