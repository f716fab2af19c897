#pragma once
// Shared helpers for the test programs.
#include <QString>

namespace TestSupport {
// Path of the site double executable built with the tests.
QString siteDoubleExecutable();
}
