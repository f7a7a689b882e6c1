#pragma once
// The running watch as start_watch_folder and get_watch_status report it;
// the record and its JSON form live with the other page records.

#include "records/json/writers.hpp"
#include "records/watch.hpp"

namespace quorvex::watch {

using records::serialize_watch_status;
using records::WatchStatus;

}  // namespace quorvex::watch
