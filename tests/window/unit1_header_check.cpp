// Builds only while the main window's header stays free of the plotting
// library's: including it must not bring in qcustomplot.h, directly or
// through another header.
#include "window/Unit1.h"

#ifdef QCUSTOMPLOT_H
#error "window/Unit1.h brings in qcustomplot.h"
#endif
