#pragma once

// The main window and the series window joined: neither knows the other.

class TForm1;
class TSeriesWindow;

// A series window over `form`, owned by it: «Серия расчётов…» opens it, it
// reads the form's fields as the inputs it does not vary, the runs chosen
// in it become the form's kept curves, and Calculate waits while it runs.
TSeriesWindow* LinkSeriesWindow(TForm1& form);
