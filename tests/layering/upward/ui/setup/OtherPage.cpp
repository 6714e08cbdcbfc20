#include "ui/main/HomeModel.h"
