#pragma once
// Numbers of the library's string resources (NerithStringResources in DllEntry.cpp).
#define IDS_LIBDESCRIPTION 102
