#include "app/desktop/MainWindow.h"
