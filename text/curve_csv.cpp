/*
 * Builds CSV text in memory: a curve's name and inputs are formatted once and put before each of
 * its points, so a row can be read without its neighbours.
 */
#include "text/curve_csv.h"

#include "text/csv_fields.h"
#include "text/mode_name.h"

// The names must keep the order of the prefix and the two numbers in CurveCsvRows.
std::string CurveCsvHeader() { return "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres\n"; }

std::string CurveCsvRows(const TCurve& curve)
{
    // Everything before days,metres is the same on every row of the curve.
    const std::string prefix = CsvField(curve.Name) + ',' + ModeName(curve.Inputs.Mode) + ',' +
                               InputsCsvFields(curve.Inputs) + ',' + (curve.Smoothed ? "yes" : "no") + ',';
    std::string rows;
    for (const TChartPoint& point : curve.Points) {
        rows += prefix;
        rows += CsvNumber(point.X);
        rows += ',';
        rows += CsvNumber(point.Y);
        rows += '\n';
    }
    return rows;
}

std::string CurveCsv(const std::vector<TCurve>& curves)
{
    std::string csv = CurveCsvHeader();
    for (const TCurve& curve : curves)
        csv += CurveCsvRows(curve);
    return csv;
}
