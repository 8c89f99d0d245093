#pragma once

// Qt's own texts (the standard dialogs and buttons) in Russian, as the rest
// of the window is.

class QCoreApplication;

// Installs Qt's Russian translations into `application`, whatever the
// system's language; returns false, leaving Qt's English, when the
// translation files are missing.
bool InstallQtRussian(QCoreApplication* application);
