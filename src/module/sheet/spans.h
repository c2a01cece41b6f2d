#pragma once
// Stretches of time as the sheet weighs them: reservations against the equipment's working
// time, hour cells and calendar days against the hours it works.
#include <zrt/common/datetime.h>

#include <QDate>
#include <QSet>

#include <vector>

// [start, end) in day-based date-times.
struct TSpan {
  zrt::TDateTime start, end;
};

// The spans cut to [from, to), in order and joined where they overlap or touch; empty ones
// dropped. Cost: n log n in the spans.
std::vector<TSpan> MergedSpans(std::vector<TSpan> spans, zrt::TDateTime from, zrt::TDateTime to);

// The days two merged lists share. Cost: linear in both.
double SharedDays(const std::vector<TSpan> &a, const std::vector<TSpan> &b);

// How many days of each of `count` consecutive slots of `slotDays` from `from` a merged list
// covers. Cost: linear in the spans and the slots.
std::vector<double> CoverPerSlot(const std::vector<TSpan> &merged, zrt::TDateTime from, double slotDays, int count);

// The days from `first` to `last` on which the working spans hold no time at all.
QSet<QDate> DaysWithoutWork(const std::vector<TSpan> &working, const QDate &first, const QDate &last);
