// Everything the pages may call of the platform.
#pragma once

#include "platform/aaa.h"
#include "platform/jsonlib.h"
#include "platform/sal.h"
#include "platform/settings.h"
#include "platform/system.h"
#include "platform/types.h"
#include "platform/unit_path.h"
#include "platform/masks.h"
#include "platform/port.h"
#include "platform/service.h"
#include "platform/vlan.h"
#include "platform/dashboard.h"
#include "platform/product_conf.h"
#include "platform/trunk.h"
#include "platform/hdmi.h"
#include "platform/qos.h"
