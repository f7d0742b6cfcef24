#pragma once
// Numbers of the library's string resources (ResourceStrings in DllEntry.cpp).
#define IDS_LIBDESCRIPTION 102
