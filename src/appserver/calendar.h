#pragma once
// The plant's working calendar: shifts per weekday for a group of machines or for one machine,
// and days off for a group or for the whole plant, turned into each machine's working intervals
// over a period. Plain functions over rows already read; no database in here.
//
// Times are the plant's wall clock on the seconds scale of freehours.h, so a shift keeps its
// clock hours on the nights the clocks change.
#include "freehours.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zrt::appserver {

// A TURNOEQUIPA row as read; a NULL column is nullopt.
struct ShiftRow {
  std::optional<std::string> group, equipment; // exactly one of the two names the row's owner
  std::optional<double> weekday;               // 1 Monday .. 7 Sunday
  std::optional<std::string> start, end;       // "HH:MM"
};

// A FERIADO row as read: the day off as its date text, and the group (none: the whole plant).
struct HolidayRow {
  std::optional<std::string> date;
  std::optional<std::string> group;
};

// 1 Monday .. 7 Sunday of a day counted from 30 December 1899 (a Saturday).
int weekdayOf(std::int64_t day);

// "08:00" as seconds since midnight; "24:00" too when `endOfDay`. None for anything else.
std::optional<int> parseShiftTime(std::string_view text, bool endOfDay);

class WorkCalendar {
public:
  // Rows that cannot be read are skipped; each one's key and the reason go to `rejected`. The
  // rest of that machine's or group's calendar holds.
  WorkCalendar(const std::vector<ShiftRow> &shifts, const std::vector<HolidayRow> &holidays,
               std::vector<std::string> *rejected = nullptr);

  // The working intervals of `equipment` (of `group`) within [from, to), merged where they
  // touch or overlap, in order. A machine's own shifts replace its group's; a machine with
  // neither works around the clock, days off included (it has no shifts to remove). A day off
  // removes the shifts that start on it: a night shift begun the day before still runs into it.
  // Cost: the days of the period times the machine's shifts per day. Appends to `out`.
  void workingTime(std::string_view equipment, std::string_view group, std::int64_t from, std::int64_t to,
                   std::vector<Interval> &out) const;
  std::vector<Interval> workingTime(std::string_view equipment, std::string_view group, std::int64_t from, std::int64_t to) const;

  // Whether the machine has calendar rows of its own or through its group.
  bool hasShifts(std::string_view equipment, std::string_view group) const;

private:
  // Per weekday (0 Monday), the shifts that start on it as [start, end) in seconds from its
  // midnight (an end past one day runs into the next), merged where they touch or overlap.
  using Week = std::array<std::vector<Interval>, 7>;

  const Week *weekOf(std::string_view equipment, std::string_view group) const;

  std::unordered_map<std::string, Week> machines_, groups_;
  // Days off, sorted: a machine's are walked day by day beside its shifts.
  std::vector<std::int64_t> plantDaysOff_;
  std::unordered_map<std::string, std::vector<std::int64_t>> groupDaysOff_;
};

} // namespace zrt::appserver
