// Builds only while the series window's header stays free of the plotting
// library's: including it must not bring in qcustomplot.h, directly or
// through another header.
#include "window/series_window.h"

#ifdef QCUSTOMPLOT_H
#error "window/series_window.h brings in qcustomplot.h"
#endif
