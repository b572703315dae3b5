#pragma once
#include "shell/menu.h"
