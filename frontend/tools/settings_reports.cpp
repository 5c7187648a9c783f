/*
 * Each report calls ApplyPortAndClock first, so the line shows the setting as it stands after that
 * call, then replaces the log with that line and a separator. No tool is started.
 */
#include "settings_reports.h"

#include "shell/tool_job.h"

namespace qf {

void ReportPortSetting(JobHost& host) {
  AppState& state = host.State();
  ApplyPortAndClock(state.Current);
  state.Log.ClearMessages();
  state.Log.AddMessage("Arduino Uno Port is set to: " + state.Current.PortPath);
  state.Log.AddMessage(Separator(53));
  host.ShowTopOfMessages();
}

void ReportIspClockSetting(JobHost& host) {
  AppState& state = host.State();
  ApplyPortAndClock(state.Current);
  if (!host.MessagesOpen()) host.ShowMessages();
  state.Log.ClearMessages();
  state.Log.AddMessage(" ISP-clockspeed set to : " + state.Current.Record.IspClockOption);
  state.Log.AddMessage(Separator(35));
  host.ShowEndOfMessages();
}

}  // namespace qf
