// What each radio button starts, on the procedures' context: the dialog's
// click handlers call these (radio/read_settings.cpp,
// radio/program_frequencies.cpp, radio/setting_commands.cpp).
#pragma once

class ProcedureContext;

void StartRead(ProcedureContext& context);        // "读取" (1028)
void StartProgramming(ProcedureContext& context); // "设置" (1029)
void SwitchRadioBaud(ProcedureContext& context);  // 1031
void SwitchChannel(ProcedureContext& context);    // 1033
void SwitchAirBaud(ProcedureContext& context);    // 1042
void StartTest(ProcedureContext& context);        // "启动测试" (1045)
void StopTest(ProcedureContext& context);         // "停止测试" (1047)
void FillDefaultFrequencies(ProcedureContext& context); // "默然值" (1048)
// The two test buttons share one place: show and enable the one that fits.
void ShowTestButtons(ProcedureContext& context, bool testRunning);
