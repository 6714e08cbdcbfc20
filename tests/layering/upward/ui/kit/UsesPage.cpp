#include "ui/settings/SettingsModel.h"
