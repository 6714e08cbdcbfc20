#include "platform/linux/CalendarEds.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include "core/Log.h"
#include "core/Unicode.h"

namespace vuro {
namespace {

using SteadyClock = std::chrono::steady_clock;

std::string text(const char* value) { return value ? value : ""; }

std::string lower(std::string value) {
  for (auto& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

// "mailto:Ann@Example.com" in any case of the scheme -> "ann@example.com".
std::string bareAddress(const std::string& address) {
  std::string folded = lower(address);
  if (folded.rfind("mailto:", 0) == 0) folded.erase(0, 7);
  return folded;
}

std::string oneLine(std::string_view value) { return unicode::withoutControls(unicode::repaired(value)); }

// The user's zone name: TZ, else the /etc/localtime link, else /etc/timezone.
std::string localZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string name = tz[0] == ':' ? tz + 1 : tz;
    auto at = name.find("zoneinfo/");
    return at == std::string::npos ? name : name.substr(at + 9);
  }
  char link[512];
  ssize_t n = readlink("/etc/localtime", link, sizeof link - 1);
  if (n > 0) {
    std::string target(link, static_cast<std::size_t>(n));
    auto at = target.find("zoneinfo/");
    if (at != std::string::npos) return target.substr(at + 9);
  }
  std::ifstream file("/etc/timezone");
  std::string name;
  if (file >> name) return name;
  return "UTC";
}

Date fromUnix(time_t t) { return Date{static_cast<double>(t) - kReferenceDateOffset}; }
time_t toUnix(Date d) { return static_cast<time_t>(std::floor(d.secondsSince1970())); }

CalendarAttendee::Kind kindOf(ICalParameterCutype type) {
  switch (type) {
    case I_CAL_CUTYPE_INDIVIDUAL: return CalendarAttendee::Kind::person;
    case I_CAL_CUTYPE_GROUP: return CalendarAttendee::Kind::group;
    case I_CAL_CUTYPE_ROOM: return CalendarAttendee::Kind::room;
    case I_CAL_CUTYPE_RESOURCE: return CalendarAttendee::Kind::resource;
    default: return CalendarAttendee::Kind::unknown;
  }
}

CalendarAttendee::Status statusOf(ICalParameterPartstat status) {
  switch (status) {
    case I_CAL_PARTSTAT_NEEDSACTION: return CalendarAttendee::Status::pending;
    case I_CAL_PARTSTAT_ACCEPTED: return CalendarAttendee::Status::accepted;
    case I_CAL_PARTSTAT_DECLINED: return CalendarAttendee::Status::declined;
    case I_CAL_PARTSTAT_TENTATIVE: return CalendarAttendee::Status::tentative;
    case I_CAL_PARTSTAT_DELEGATED: return CalendarAttendee::Status::delegated;
    default: return CalendarAttendee::Status::unknown;
  }
}

}  // namespace

struct CalendarEds::Impl {
  explicit Impl(Executor& toExecutor) : executor(toExecutor) {}

  Executor& executor;
  CalendarEds* owner = nullptr;  // main thread only; null once the owner is gone
  Timing timing;
  std::thread::id mainThread = std::this_thread::get_id();

  GMainContext* context = nullptr;
  GMainLoop* loop = nullptr;
  std::thread thread;

  // The calendar thread's own state.
  ESourceRegistry* registry = nullptr;
  struct Client {
    ECalClient* client = nullptr;
    std::set<std::string> userAddresses;
  };
  std::map<std::string, Client> clients;  // by source uid
  struct View {
    Impl* impl = nullptr;
    ECalClientView* view = nullptr;
    bool complete = false;
  };
  std::vector<std::unique_ptr<View>> views;
  std::optional<std::pair<time_t, time_t>> watched;
  bool changePending = false;
  ICalTimezone* zone = nullptr;
  ICalTimezone* utc = nullptr;

  // Runs `job` on the calendar thread, which starts with the first job: a program that never
  // reads the calendar (the command line) has no thread for it.
  void invoke(std::function<void()> job) {
    if (!thread.joinable()) start();
    auto* heap = new std::function<void()>(std::move(job));
    g_main_context_invoke_full(
        context, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        heap, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  void start() {
    context = g_main_context_new();
    loop = g_main_loop_new(context, FALSE);
    thread = std::thread([self = weakSelf.lock()] { self->run(); });
  }

  void stop() {
    if (!thread.joinable()) return;
    invoke([this] { g_main_loop_quit(loop); });
    thread.join();
    g_main_loop_unref(loop);
    g_main_context_unref(context);
  }

  void run() {
    pthread_setname_np(pthread_self(), "vuro.calendar");
    g_main_context_push_thread_default(context);
    g_main_loop_run(loop);
    dropViews();
    for (auto& [uid, entry] : clients) g_object_unref(entry.client);
    clients.clear();
    if (registry) {
      g_signal_handlers_disconnect_by_data(registry, this);
      g_object_unref(registry);
    }
    registry = nullptr;
    // Let pending cancellations and unrefs of the proxies finish on this context.
    while (g_main_context_iteration(context, FALSE)) {
    }
    g_main_context_pop_thread_default(context);
  }

  void post(std::function<void(CalendarEds&)> fn) {
    executor.post([impl = selfOnMain(), fn = std::move(fn)] {
      if (impl && impl->owner) fn(*impl->owner);
    });
  }
  // Set once by the owner, read when a notice is posted.
  std::weak_ptr<Impl> weakSelf;
  std::shared_ptr<Impl> selfOnMain() { return weakSelf.lock(); }

  // --- calendar thread ---

  ICalTimezone* userZone() {
    if (!zone) {
      zone = i_cal_timezone_get_builtin_timezone(localZoneName().c_str());
      if (!zone) zone = i_cal_timezone_get_utc_timezone();
      utc = i_cal_timezone_get_utc_timezone();
    }
    return zone;
  }

  bool ensureRegistry(std::string& problem) {
    if (registry) return true;
    GError* error = nullptr;
    registry = e_source_registry_new_sync(nullptr, &error);
    if (!registry) {
      problem = error ? error->message : "no answer";
      g_clear_error(&error);
      return false;
    }
    auto changedSources = +[](ESourceRegistry*, ESource* source, gpointer data) {
      static_cast<Impl*>(data)->sourcesChanged(source);
    };
    for (const char* signal : {"source-added", "source-removed", "source-enabled", "source-disabled"}) {
      g_signal_connect(registry, signal, G_CALLBACK(changedSources), this);
    }
    return true;
  }

  void sourcesChanged(ESource* source) {
    // A removed or disabled calendar is closed; the next read or watch opens what is enabled.
    std::string uid = text(e_source_get_uid(source));
    if (auto found = clients.find(uid); found != clients.end()) {
      g_object_unref(found->second.client);
      clients.erase(found);
    }
    if (watched) rebuildViews();
    noteChange();
  }

  std::set<std::string> identityAddresses() {
    std::set<std::string> addresses;
    GList* identities = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_MAIL_IDENTITY);
    for (GList* item = identities; item; item = item->next) {
      auto* source = static_cast<ESource*>(item->data);
      auto* identity = static_cast<ESourceMailIdentity*>(e_source_get_extension(source, E_SOURCE_EXTENSION_MAIL_IDENTITY));
      std::string address = text(e_source_mail_identity_get_address(identity));
      if (!address.empty()) addresses.insert(lower(address));
    }
    g_list_free_full(identities, g_object_unref);
    return addresses;
  }

  // Opens every enabled calendar not open yet; the number that could not be opened.
  int openClients(int& enabled) {
    int failed = 0;
    enabled = 0;
    GList* sources = e_source_registry_list_enabled(registry, E_SOURCE_EXTENSION_CALENDAR);
    for (GList* item = sources; item; item = item->next) {
      auto* source = static_cast<ESource*>(item->data);
      auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, E_SOURCE_EXTENSION_CALENDAR));
      // Birthdays come from the address book: all-day entries, never meetings, and opening
      // them starts another service.
      if (text(e_source_backend_get_backend_name(backend)) == "contacts") continue;
      ++enabled;
      std::string uid = text(e_source_get_uid(source));
      if (clients.count(uid)) continue;
      GError* error = nullptr;
      // -1: the local calendar never reports itself connected, so any other wait just waits.
      EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1),
                                                  nullptr, &error);
      if (!client) {
        Log::write("calendar unavailable source=" + oneLine(uid) + " reason=" + oneLine(error ? error->message : ""));
        g_clear_error(&error);
        ++failed;
        continue;
      }
      e_cal_client_set_default_timezone(E_CAL_CLIENT(client), userZone());
      Client entry{E_CAL_CLIENT(client), {}};
      gchar* address = nullptr;
      if (e_client_get_backend_property_sync(client, E_CAL_BACKEND_PROPERTY_CAL_EMAIL_ADDRESS, &address, nullptr,
                                             nullptr) &&
          address && *address) {
        entry.userAddresses.insert(bareAddress(address));
      }
      g_free(address);
      clients.emplace(uid, std::move(entry));
      if (watched) addView(clients.at(uid).client);
    }
    g_list_free_full(sources, g_object_unref);
    return failed;
  }

  struct Collect {
    Impl* impl;
    std::string calendar;
    const std::set<std::string>* user;
    time_t from, to;
    std::vector<CalendarEvent>* out;
  };

  time_t unixOf(ICalTime* time) {
    ICalTime* copy = i_cal_time_clone(time);
    if (!i_cal_time_is_utc(copy) && !i_cal_time_get_tzid(copy)) i_cal_time_set_timezone(copy, userZone());
    i_cal_time_convert_to_zone_inplace(copy, utc);
    time_t t = i_cal_time_as_timet(copy);
    g_object_unref(copy);
    return t;
  }

  static gboolean instance(ICalComponent* component, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                           GError**) {
    auto* collect = static_cast<Collect*>(data);
    auto began = SteadyClock::now();
    collect->impl->read(*collect, component, start, end);
    collect->impl->timing.ownNanos +=
        std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - began).count();
    collect->impl->timing.instances += 1;
    return TRUE;
  }

  void read(Collect& collect, ICalComponent* component, ICalTime* startTime, ICalTime* endTime) {
    CalendarEvent event;
    event.calendar = collect.calendar;
    event.uid = text(i_cal_component_get_uid(component));
    if (ICalTime* rid = i_cal_component_get_recurrenceid(component)) {
      if (!i_cal_time_is_null_time(rid)) {
        gchar* ridText = i_cal_time_as_ical_string(rid);
        event.recurrenceId = text(ridText);
        g_free(ridText);
      }
      g_object_unref(rid);
    }
    event.allDay = i_cal_time_is_date(startTime);
    time_t start = unixOf(startTime);
    time_t end = endTime && !i_cal_time_is_null_time(endTime) ? unixOf(endTime) : start;
    // Half-open in the user's day: the generator also hands back what only touches an end.
    bool overlaps = start == end ? (start >= collect.from && start < collect.to) : (start < collect.to && end > collect.from);
    if (!overlaps) return;
    event.start = fromUnix(start);
    event.end = fromUnix(end);
    event.title = text(i_cal_component_get_summary(component));
    event.cancelled = i_cal_component_get_status(component) == I_CAL_STATUS_CANCELLED;
    event.location = text(i_cal_component_get_location(component));
    event.description = text(i_cal_component_get_description(component));
    if (ICalProperty* url = i_cal_component_get_first_property(component, I_CAL_URL_PROPERTY)) {
      event.url = text(i_cal_property_get_url(url));
      g_object_unref(url);
    }
    for (ICalProperty* property = i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY); property;
         property = i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY)) {
      CalendarAttendee attendee;
      attendee.address = text(i_cal_property_get_attendee(property));
      if (ICalParameter* cn = i_cal_property_get_first_parameter(property, I_CAL_CN_PARAMETER)) {
        attendee.name = text(i_cal_parameter_get_cn(cn));
        g_object_unref(cn);
      }
      if (ICalParameter* type = i_cal_property_get_first_parameter(property, I_CAL_CUTYPE_PARAMETER)) {
        attendee.kind = kindOf(i_cal_parameter_get_cutype(type));
        g_object_unref(type);
      }
      if (ICalParameter* status = i_cal_property_get_first_parameter(property, I_CAL_PARTSTAT_PARAMETER)) {
        attendee.status = statusOf(i_cal_parameter_get_partstat(status));
        g_object_unref(status);
      }
      attendee.isUser = collect.user->count(bareAddress(attendee.address)) > 0;
      event.attendees.push_back(std::move(attendee));
      g_object_unref(property);
    }
    collect.out->push_back(std::move(event));
  }

  Result<std::vector<CalendarEvent>> readEvents(time_t from, time_t to) {
    timing.generateNanos = 0;
    timing.ownNanos = 0;
    timing.instances = 0;
    timing.onMainThread = timing.onMainThread || std::this_thread::get_id() == mainThread;
    std::string problem;
    if (!ensureRegistry(problem)) return Failure::system("The calendar service cannot be reached: " + problem);
    int enabled = 0;
    int failed = openClients(enabled);
    if (enabled > 0 && failed == enabled) return Failure::system("No calendar of the calendar service could be opened");
    std::set<std::string> identities = identityAddresses();
    std::vector<CalendarEvent> events;
    for (auto& [uid, entry] : clients) {
      std::set<std::string> user = identities;
      user.insert(entry.userAddresses.begin(), entry.userAddresses.end());
      Collect collect{this, uid, &user, from, to, &events};
      auto began = SteadyClock::now();
      e_cal_client_generate_instances_sync(entry.client, from, to, nullptr, &Impl::instance, &collect);
      timing.generateNanos +=
          std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - began).count();
    }
    return events;
  }

  // Changes come in bursts (one edit touches several objects): one notice per burst.
  void noteChange() {
    if (changePending) return;
    changePending = true;
    GSource* timer = g_timeout_source_new(150);
    g_source_set_callback(
        timer,
        [](gpointer data) -> gboolean {
          auto* impl = static_cast<Impl*>(data);
          impl->changePending = false;
          impl->post([](CalendarEds& calendar) { calendar.changed.emit(); });
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(timer, context);
    g_source_unref(timer);
  }

  static void viewObjects(ECalClientView*, gpointer, gpointer data) {
    auto* view = static_cast<View*>(data);
    if (view->complete) view->impl->noteChange();
  }
  // What changed between the last read and the view's start is only in its first content:
  // one notice when that is complete closes the gap.
  static void viewComplete(ECalClientView*, const GError*, gpointer data) {
    auto* view = static_cast<View*>(data);
    view->complete = true;
    view->impl->noteChange();
  }

  void addView(ECalClient* client) {
    gchar* begin = isodate_from_time_t(watched->first);
    gchar* end = isodate_from_time_t(watched->second);
    std::string query = std::string("(occur-in-time-range? (make-time \"") + begin + "\") (make-time \"" + end + "\"))";
    g_free(begin);
    g_free(end);
    ECalClientView* made = nullptr;
    GError* error = nullptr;
    if (!e_cal_client_get_view_sync(client, query.c_str(), &made, nullptr, &error) || !made) {
      Log::write("calendar unwatched reason=" + oneLine(error ? error->message : ""));
      g_clear_error(&error);
      return;
    }
    auto view = std::make_unique<View>();
    view->impl = this;
    view->view = made;
    for (const char* signal : {"objects-added", "objects-modified", "objects-removed"}) {
      g_signal_connect(made, signal, G_CALLBACK(&Impl::viewObjects), view.get());
    }
    g_signal_connect(made, "complete", G_CALLBACK(&Impl::viewComplete), view.get());
    e_cal_client_view_start(made, &error);
    g_clear_error(&error);
    views.push_back(std::move(view));
  }

  void dropViews() {
    for (auto& view : views) {
      g_signal_handlers_disconnect_by_data(view->view, view.get());
      GError* error = nullptr;
      e_cal_client_view_stop(view->view, &error);
      g_clear_error(&error);
      g_object_unref(view->view);
    }
    views.clear();
  }

  void rebuildViews() {
    dropViews();
    for (auto& [uid, entry] : clients) addView(entry.client);
  }

  void watchRange(time_t from, time_t to) {
    if (watched && watched->first == from && watched->second == to) return;
    watched = std::make_pair(from, to);
    std::string problem;
    if (!ensureRegistry(problem)) return;
    int enabled = 0;
    (void)openClients(enabled);
    rebuildViews();
  }
};

CalendarEds::CalendarEds(Executor& executor) : m_impl(std::make_shared<Impl>(executor)) {
  m_impl->owner = this;
  m_impl->weakSelf = m_impl;
}

CalendarEds::~CalendarEds() {
  m_impl->owner = nullptr;
  m_impl->stop();
}

const CalendarEds::Timing& CalendarEds::timing() const { return m_impl->timing; }

void CalendarEds::events(Date from, Date to, std::function<void(Result<std::vector<CalendarEvent>>)> done) {
  m_impl->invoke([impl = m_impl.get(), from = toUnix(from), to = toUnix(to), done = std::move(done)] {
    auto result = std::make_shared<Result<std::vector<CalendarEvent>>>(impl->readEvents(from, to));
    impl->executor.post([done, result] { done(std::move(*result)); });
  });
}

void CalendarEds::watch(Date from, Date to) {
  m_impl->invoke([impl = m_impl.get(), from = toUnix(from), to = toUnix(to)] { impl->watchRange(from, to); });
}

}  // namespace vuro
