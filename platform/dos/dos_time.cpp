// Time of day, date, and the packed date and time of DOS directory entries.
#include <ctime>

#include "platform/dos/dos.h"

namespace dos {

DateTime dos_now() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm t{};
  const time_t secs = ts.tv_sec;
  localtime_r(&secs, &t);
  return {
      t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(ts.tv_nsec / 10000000),
      t.tm_wday};
}

void dos_get_time(int& hours, int& minutes, int& seconds, int& hundredths) {
  const DateTime n = dos_now();
  hours = n.hours;
  minutes = n.minutes;
  seconds = n.seconds;
  hundredths = n.hundredths;
}

void dos_get_date(int& year, int& month, int& day, int& weekday) {
  const DateTime n = dos_now();
  year = n.year;
  month = n.month;
  day = n.day;
  weekday = n.weekday;
}

// Date: day bits 0-4, month 5-8, years since 1980 9-15. Dates outside 1980-2107 are clamped.
std::uint16_t pack_date(int year, int month, int day) {
  if (year < 1980) return (1 << 5) | 1;
  if (year > 2107) return static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
  return static_cast<std::uint16_t>(((year - 1980) << 9) | ((month & 15) << 5) | (day & 31));
}

// Time: two-second units bits 0-4, minutes 5-10, hours 11-15.
std::uint16_t pack_time(int hours, int minutes, int seconds) {
  return static_cast<std::uint16_t>(((hours & 31) << 11) | ((minutes & 63) << 5) | ((seconds / 2) & 31));
}

void unpack_date(std::uint16_t date, int& year, int& month, int& day) {
  year = 1980 + (date >> 9);
  month = (date >> 5) & 15;
  day = date & 31;
}

void unpack_time(std::uint16_t time, int& hours, int& minutes, int& seconds) {
  hours = time >> 11;
  minutes = (time >> 5) & 63;
  seconds = (time & 31) * 2;
}

}  // namespace dos
