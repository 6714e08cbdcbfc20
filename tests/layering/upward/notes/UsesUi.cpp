#include "ui/model/MainModel.h"
