// The identifiers the resource script (vorlex.rc) and the program's code
// share: the main menu's commands and the value fields of the dialogs. Both
// read this file, the resource compiler its #define lines only, so the two
// cannot disagree about a number.
#pragma once

// Menu commands of MAINMENU.
#define CmdExit 10
#define CmdRefreshDelay 22
#define CmdViewAverages 31
#define CmdViewLastSample 32
#define CmdViewSampled 33
#define CmdCellOneUnit 34
#define CmdCellHalfUnit 35
#define CmdCellQuarterUnit 36
#define CmdWriteResults 37
#define CmdShapeHeading 38 // inactive heading of the shape group, never a command
#define CmdAbout 40
#define CmdSaveParams 108
#define CmdMaxReplications 110
#define CmdInitialSeed 111
#define CmdShapeUniform 112
#define CmdShapeSkewed 114
#define CmdShapeBimodal 115
#define CmdShapeNormal 116
#define CmdSampleSize 118
#define CmdCompareStats 122

// Edit fields of the entry dialogs SAMSIZ, TOTALREP, SETSEED and REFRESH.
#define SampleSizeEdit 207
#define MaxReplicationsEdit 1008
#define InitialSeedEdit 1010
#define RefreshDelayEdit 1015

// The value fields of SUMSTAT.
#define StatSampleSize 1016
#define StatTheoreticalVarianceReduction 1017
#define StatVarianceOfData 1018
#define StatVarianceOfAverages 1019
#define StatStdErrorOfData 1020
#define StatStdErrorOfAverages 1021
#define StatTheoreticalStdErrorReduction 1022
#define StatVarianceRatio 1023
#define StatStdErrorRatio 1025

// Static texts have no identifier of their own.
#define NoControlId -1
