// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/convert_status.h"

namespace zendavo {

const char* describe(ConvertStatus status)
{
    // Each status has a fixed English phrase.
    switch (status) {
        case ConvertStatus::Ok: return "converted";
        case ConvertStatus::SourceMissing: return "source missing";
        case ConvertStatus::Undecodable: return "not a readable picture";
        case ConvertStatus::WriteFailed: return "destination not written";
        case ConvertStatus::MissingPath: return "path not given";
    }
    // Reached only for a value outside the enum, such as an integer cast to ConvertStatus.
    return "unknown status";
}

}  // namespace zendavo
