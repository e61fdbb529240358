#pragma once
// The texts of the reports every front shows: an error's report is its
// text with a full stop ("Floating point overflow."), as the windows' report
// box, the page's message and --render's standard error all say it.
#include <exception>
#include <string>

namespace core {

inline std::string ReportOf(const std::exception& error)
{
    std::string report(error.what());
    report += '.';
    return report;
}

// The same into `report`, in the memory it has: a report made after memory
// ran short needs no more than the room kept for it.
inline void AssignReportOf(std::string& report, const std::exception& error)
{
    report.assign(error.what());
    report += '.';
}

inline constexpr char kOutOfMemoryReport[] = "Out of memory.";
inline constexpr char kUnknownErrorReport[] = "Unknown error.";

} // namespace core
