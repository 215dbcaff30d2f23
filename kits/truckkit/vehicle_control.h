#pragma once
// The drive settings interface now lives in the drive kit.
#include "kits/drive/vehicle_control.h"
