/*
 * Returns the executable path fixed at build time by the TESSALY_SITEDOUBLE_EXE macro.
 */
#include "TestSupport.h"

namespace TestSupport {
QString siteDoubleExecutable() { return QStringLiteral(TESSALY_SITEDOUBLE_EXE); }
}
