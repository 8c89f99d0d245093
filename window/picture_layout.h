#pragma once

// How a saved picture is laid out: its size, the legend's place, the
// size of its text and its colours. Chosen in the save dialog and kept until the program ends.

// Where the legend goes: Fit puts it right of the plotting area unless
// that would leave the area under a share of the chart's width, and below
// it in columns otherwise; the corners are inside the plotting area.
enum class TLegendPlace { Fit, Right, Below, TopLeft, TopRight, BottomLeft, BottomRight, None };

struct TPictureLayout {
    // AsShown: the chart's size on the screen, as Pixels of it.
    enum class TUnit { AsShown, Pixels, Centimetres };
    TUnit Unit = TUnit::AsShown;
    double Width = 777.0; // in Unit
    double Height = 425.0;
    int Dpi = 300; // of a PNG in centimetres
    TLegendPlace Legend = TLegendPlace::Fit;
    double FontScale = 1.0;
    // AsShown: the screen's colours; Print: white, black axes, grey grid,
    // the legend on a framed white box, curves in the kept curves' palette.
    enum class TLook { AsShown, Print };
    TLook Look = TLook::AsShown;
};
