// The welcome tour until its own issue builds the tour window: showing it is only counted.

#include "app/app_delegate.h"

namespace panefit {

void AppDelegate::showTour() { ++m_tourShowCount; }

} // namespace panefit
