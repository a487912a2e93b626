#pragma once

#include <QString>
#include <QStringView>

namespace dm {

// The program's file version as the window caption shows it: four numbers, the ones the
// given version leaves out being 0 ("1.2.0" gives "1.2.0.0"). A version that is not made
// of numbers and dots is returned as it is.
QString FileVersionText(QStringView version);

// The file version of this build.
QString ReadFileVersion();

} // namespace dm
