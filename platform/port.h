// Ports: configured settings, the live link, the board's port layout, fiber
// modules and the text check of descriptions and names.
//
// Every call takes a logical port (0 to sys_logic_port_num_ret() - 1) and
// answers a non-zero code for any other. Settings may be set on every logical
// port, link-aggregation groups included; live reads of a group answer the
// link of its lowest-numbered member whose link is up (down without one).
// The administrative state, the "cctv" mode and the description are simple
// settings: their calls are rows of platform/settings.def,
//
//   int32_t sal_port_enable_get(uint32_t port, uint32_t *enable);   // 0/1
//   int32_t sal_port_enable_set(uint32_t port, uint32_t enable);
//   int32_t sal_port_cctv_get(uint32_t port, uint32_t *cctv);       // 0/1
//   int32_t sal_port_cctv_set(uint32_t port, uint32_t cctv);
//   int32_t sal_port_descp_get(uint32_t port, char *buf);           // 33 bytes
//   int32_t sal_port_descp_set(uint32_t port, const char *text);    // <= 32 chars
//
// declared by platform/settings.h.
#pragma once

#include "platform/types.h"

#ifdef __cplusplus
extern "C" {
#endif

// Description buffer: at most 32 characters and the terminating zero.
#define SYS_PORT_DESCP_LEN 33

// Speed codes of sal_port_speed_set/get. With the auto flag set the code is
// what the port advertises; without it the speed the port is forced to.
enum {
    PORT_SPEED_10M = 0,
    PORT_SPEED_100M = 1,
    PORT_SPEED_1000M = 2,
    PORT_SPEED_10M_100M = 3, // auto only: 10 and 100 Mb/s
    PORT_SPEED_ALL = 4,      // auto only: every speed of the port
    PORT_SPEED_10G = 9,      // fiber ports only
};

// Configured speed: {auto flag, speed code}. Factory default {1, PORT_SPEED_ALL}.
typedef struct sys_port_speed_s {
    uint32_t autoSpeed;
    uint32_t speed;
} sys_port_speed_t;

// Configured duplex: {auto flag, full flag}. Factory default {1, 1}.
typedef struct sys_port_duplex_s {
    uint32_t autoDuplex;
    uint32_t duplex;
} sys_port_duplex_t;

// Live speed and duplex of a port whose link is up: speed in Mb/s (10, 100,
// 1000, 10000), duplex 1 full, 0 half. Both 0 while the link is down.
typedef struct sys_port_speedDuplex_s {
    uint32_t speed;
    uint32_t duplex;
} sys_port_speedDuplex_t;

int32_t sal_port_speed_get(sys_logic_port_t port, sys_port_speed_t *speed);
// auto flag 0 or 1; code one of the speed codes above (PORT_SPEED_10M_100M
// and PORT_SPEED_ALL only with the auto flag, PORT_SPEED_10G only on fiber
// ports), else SYS_ERR_INPUT.
int32_t sal_port_speed_set(sys_logic_port_t port, uint32_t autoSpeed, uint32_t speed);
int32_t sal_port_duplex_get(sys_logic_port_t port, sys_port_duplex_t *duplex);
// Both flags 0 or 1, else SYS_ERR_INPUT.
int32_t sal_port_duplex_set(sys_logic_port_t port, uint32_t autoDuplex, uint32_t full);
int32_t sal_port_speedDuplex_get(sys_logic_port_t port, sys_port_speedDuplex_t *live);
// A live speed in Mb/s to its speed code (10000 -> PORT_SPEED_10G); an
// unknown speed is SYS_ERR_INPUT.
int32_t sal_port_speed_convert(uint32_t speed, uint32_t *code);

// Flow control: the configured state and the state in force on the link
// (configured and link up). Factory default off.
int32_t sal_port_flowCtrl_get(sys_logic_port_t port, uint32_t *config, uint32_t *status);
int32_t sal_port_flowCtrl_set(sys_logic_port_t port, uint32_t enable); // 0/1

// 1 when the link is up: the cable or fiber has a link, the port is enabled
// and not error-disabled.
int32_t sal_port_linkStatus_get(sys_logic_port_t port, uint32_t *status);
// Medium of the port's link: PORT_LINK_MEDIA_FIBER for a fiber port with a
// module inserted, PORT_LINK_MEDIA_COPPER otherwise.
enum { PORT_LINK_MEDIA_COPPER = 0, PORT_LINK_MEDIA_FIBER = 1 };
int32_t sal_port_linkMedia_get(sys_logic_port_t port, uint32_t *media);
// 1 while the port is shut by an error-disable cause.
int32_t sal_port_errDisable_get(sys_logic_port_t port, uint32_t *errDisable);

// 10-gigabit media type of a fiber port: 0 to 9 a fixed module type, 100
// detected from the module (factory default). Any other type, or a port
// without a selectable type, is SYS_ERR_INPUT / SYS_ERR_NOT_SUPPORTED. A group
// keeps the type set for it for its members; 0 until one is set.
#define PORT_10G_MEDIA_AUTO 100
int32_t sal_port_10gMedia_get(sys_logic_port_t port, int32_t *type);
int32_t sal_port_10gMedia_set(sys_logic_port_t port, int32_t type);
// Fiber ports: 1 when the module receives light (module inserted and a link
// on the fiber), else 0. SYS_ERR_NOT_SUPPORTED on other ports.
int32_t sal_port_fiber_linkdetect_get(sys_logic_port_t port, uint32_t *detect);

// Board port configuration of a physical port (constant for the model).
// The library may also answer SYS_ERR_BOARD_PORT_COMBO or
// SYS_ERR_BOARD_PORT_NO_PHY with the record filled; callers accept both.
#define SYS_ERR_BOARD_PORT_COMBO 526
#define SYS_ERR_BOARD_PORT_NO_PHY 527
enum { BOARD_PORT_MEDIA_COPPER = 0, BOARD_PORT_MEDIA_FIBER = 1 };
typedef struct sys_board_port_conf_s {
    uint32_t port;      // logical port
    uint32_t unit;      // switch chip
    uint32_t chipPort;  // port of the chip
    uint32_t media;     // BOARD_PORT_MEDIA_*
    uint32_t media10g;  // 1: the port has a selectable 10G media type
    uint32_t maxSpeed;  // Mb/s
    uint32_t poe;       // 1: the port has PoE
    uint32_t reserved;
} sys_board_port_conf_t;
int32_t sal_sys_boardPortConf_get(sys_logic_port_t port, sys_board_port_conf_t *conf);

// Medium of a logical port: PORT_MEDIA_COPPER, PORT_MEDIA_FIBER (a port that
// takes an optical module, 10G capable) or PORT_MEDIA_COMBO; groups and
// invalid ports are PORT_MEDIA_COPPER.
enum { PORT_MEDIA_COPPER = 0, PORT_MEDIA_FIBER = 1, PORT_MEDIA_COMBO = 2 };
uint32_t sys_port_lPortMedia_ret(sys_logic_port_t port);

// Kind of a physical port; PORT_TYPE_NONE for groups and invalid ports.
enum { PORT_TYPE_NONE = 0, PORT_TYPE_GE_COPPER = 1, PORT_TYPE_10GE_FIBER = 2 };
uint32_t sys_port_lPort2Type_ret(sys_logic_port_t port);

// Fiber module presence (1 inserted, 0 removed) and loss of signal (0 loss,
// 1 normal). SYS_ERR_NOT_SUPPORTED on ports without a module cage.
int32_t sal_fiber_oeStatus_get(sys_logic_port_t port, uint32_t *present);
int32_t sal_fiber_losStatus_get(sys_logic_port_t port, uint32_t *los);

// Identity of the inserted module (SYS_ERR_ENTRY_NOT_FOUND without one).
// Texts are zero-padded; a text that fills its field has no terminator.
typedef struct sal_optical_vendorInfo_s {
    uint32_t oui;
    char name[32];
    char partNumber[32];
    char serialNumber[32];
    char revision[8];
    char dateCode[16];
} sal_optical_vendorInfo_t;
int32_t sal_optical_vendorInfo_get(sys_logic_port_t port, sal_optical_vendorInfo_t *info);

// Diagnostics of the inserted module (SYS_ERR_ENTRY_NOT_FOUND without one),
// in the module's own units: temperature 1/256 degree C, voltage 100 uV,
// bias 2 uA, powers 0.1 uW.
typedef struct sal_optical_diag_s {
    uint32_t flags;
    int32_t temperature;
    uint32_t voltage;
    uint32_t bias;
    uint32_t txPower;
    uint32_t rxPower;
    uint32_t reserved[5];
} sal_optical_diag_t;
int32_t sal_optical_diagMeasure_get(sys_logic_port_t port, sal_optical_diag_t *diag);

// Checks a description or a name: 0 when valid, SYS_ERR_STRING otherwise.
// Always refused: bytes outside printable ASCII (0x20-0x7E) and the
// characters " ' ` \ < >. noBlank: no space either. nameRule: a letter first,
// then only letters, digits, "-", "_" and ".". allowEmpty: "" is valid.
int32_t sal_util_string_chk(const char *text, uint32_t noBlank, uint32_t nameRule, uint32_t allowEmpty);

#ifdef __cplusplus
}

static_assert(sizeof(sys_board_port_conf_t) == 32);
static_assert(offsetof(sys_board_port_conf_t, media10g) == 16);
static_assert(sizeof(sal_optical_vendorInfo_t) == 124);
static_assert(offsetof(sal_optical_vendorInfo_t, revision) == 100);
static_assert(offsetof(sal_optical_vendorInfo_t, dateCode) == 108);
static_assert(sizeof(sal_optical_diag_t) == 44);
static_assert(offsetof(sal_optical_diag_t, temperature) == 4);
#endif
