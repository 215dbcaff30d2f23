#pragma once
// VehicleControl is the drive kit's; this name is kept for the includes that
// still use it.
#include "kits/drive/vehicle_control.h"
