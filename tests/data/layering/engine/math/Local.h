#pragma once
#include "engine/ForbiddenCalls.h"
