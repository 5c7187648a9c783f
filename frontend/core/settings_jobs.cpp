/*
 * Both reports bring the settings in step before they build their heading from them; only the
 * clock report goes on to show the end of the messages.
 */
#include "frontend/core/settings_jobs.h"

#include "frontend/core/job.h"

namespace qf {

void ReportPortSetting(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  StartJob(host, {"Arduino Uno Port is set to: " + s.PortPath, Separator(53)},
           WindowChoice::LeaveClosed);
}

void ReportIspClockSetting(JobHost& host) {
  const Settings& s = BringSettingsInStep(host);
  StartJob(host, {" ISP-clockspeed set to : " + s.Record.IspClockOption, Separator(35)});
  host.ShowEndOfMessages();
}

}  // namespace qf
