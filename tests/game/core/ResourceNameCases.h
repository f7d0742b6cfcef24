#pragma once
// Names a hostile script could hand a loader to reach files outside the game's data,
// and names that stay inside their folder (the sample's are plain or in sub-folders):
// the menu's and the level's script calls are run over both.

/// Refused: they walk up, are absolute (also in Windows' forms) or hold a line break.
inline const char* const kLeavingNames[] = {"..",
                                            "a/../../b",
                                            "../../../../../../../../../../tmp/probe",
                                            "scene0/..",
                                            "/tmp/probe",
                                            "..\\..\\tmp\\probe",
                                            "\\tmp\\probe",
                                            "C:/probe",
                                            "../x\nerror: a second line"};

/// Taken as before.
inline const char* const kInsideNames[] = {"scene0/rock", "a..b/c", "..hidden", "lang_en"};
