#pragma once
// The JSON forms of the shared records: readers (from parsed arguments and
// from the settings file's text) and writers (compact and pretty).

#include "records/json/readers.hpp"   // IWYU pragma: export
#include "records/json/writers.hpp"   // IWYU pragma: export
#include "records/json_write.hpp"     // IWYU pragma: export
