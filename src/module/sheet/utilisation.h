#pragma once
// The line under the orders list: how many reservations are shown, how much of the equipment's
// working time in the period they keep it busy, and how long they run outside it.
#include "sheet/spans.h"

#include <QString>

#include <vector>

struct TUtilisation {
  int reservations = 0;
  double reservedHours = 0; // within the period's working time, overlapping reservations counted once
  double workingHours = 0;  // of the period
  double overtimeHours = 0; // reserved within the period, outside its working time
};

// Cost: n log n in the reservations and the working spans (both are sorted here), then linear.
TUtilisation Utilisation(std::vector<TSpan> reservations, std::vector<TSpan> working, zrt::TDateTime periodStart,
                         zrt::TDateTime periodEnd);

// "18 reservas · 144,0 h reservadas de 480,0 h de turno (30,0%) · 6,0 h fora do turno" in the
// regional number format; no share without working time, no overtime part when there is none.
QString UtilisationText(const TUtilisation &u);
