/*
 * Turns curves into CSV text, one header line and then a row per point; the header and the rows
 * must be made with the same `marks` flag, or their column counts would differ.
 */
#include "text/curve_csv.h"

#include "text/csv_fields.h"
#include "text/mode_name.h"

bool CurvesCarryMarks(const std::vector<TCurve>& curves)
{
    // An empty string in Marks still counts: a curve whose marks are all "" gives the file its
    // mark column.
    for (const TCurve& curve : curves)
        if (!curve.Marks.empty())
            return true;
    return false;
}

std::string CurveCsvHeader(bool marks)
{
    return marks ? "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres,mark\n"
                 : "curve,mode,e,dt,phi0,dv,drift,smoothed,days,metres\n";
}

std::string CurveCsvRows(const TCurve& curve, bool marks)
{
    // Everything before days,metres is the same on every row of the curve.
    const std::string prefix = CsvField(curve.Name) + ',' + ModeName(curve.Inputs.Mode) + ',' +
                               InputsCsvFields(curve.Inputs) + ',' + (curve.Smoothed ? "yes" : "no") + ',';
    std::string rows;
    for (std::size_t i = 0; i < curve.Points.size(); ++i) {
        const TChartPoint& point = curve.Points[i];
        rows += prefix;
        rows += CsvNumber(point.X);
        rows += ',';
        rows += CsvNumber(point.Y);
        // The comma is written even where the point has no mark, so each row keeps the eleven
        // fields of the marked header.
        if (marks) {
            rows += ',';
            if (i < curve.Marks.size())
                rows += CsvField(curve.Marks[i]);
        }
        rows += '\n';
    }
    return rows;
}

std::string CurveCsv(const std::vector<TCurve>& curves)
{
    const bool marks = CurvesCarryMarks(curves);
    std::string csv = CurveCsvHeader(marks);
    for (const TCurve& curve : curves)
        csv += CurveCsvRows(curve, marks);
    return csv;
}
