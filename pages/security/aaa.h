// The AAA page: login method lists, the list each management application
// uses, and the management access lists (sources permitted per service).
#pragma once

int security_AAA();
