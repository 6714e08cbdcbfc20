#include "tests/platform/calendar/EdsSeeder.h"

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include <map>

namespace vuro::testing::notes {

struct EdsSeeder::Impl {
  ESourceRegistry* registry = nullptr;
  std::map<std::string, ECalClient*> clients;

  ~Impl() {
    for (auto& [name, client] : clients) g_object_unref(client);
    if (registry) g_object_unref(registry);
  }
};

namespace {
std::string take(GError*& error) {
  std::string text = error ? error->message : "failed";
  g_clear_error(&error);
  return text;
}
}  // namespace

EdsSeeder::EdsSeeder() : m_impl(std::make_unique<Impl>()) {
  GError* error = nullptr;
  m_impl->registry = e_source_registry_new_sync(nullptr, &error);
  if (!m_impl->registry) {
    m_problem = "registry: " + take(error);
    return;
  }
  for (const char* uid : {"system-calendar", "work"}) {
    ESource* source = e_source_registry_ref_source(m_impl->registry, uid);
    if (!source) {
      m_problem = std::string("no calendar ") + uid;
      return;
    }
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, static_cast<guint32>(-1),
                                                nullptr, &error);
    g_object_unref(source);
    if (!client) {
      m_problem = std::string("connect ") + uid + ": " + take(error);
      return;
    }
    m_impl->clients[uid] = E_CAL_CLIENT(client);
  }
}

EdsSeeder::~EdsSeeder() = default;

void EdsSeeder::clear() {
  for (auto& [name, client] : m_impl->clients) {
    GSList* objects = nullptr;
    GError* error = nullptr;
    if (!e_cal_client_get_object_list_as_comps_sync(client, "#t", &objects, nullptr, &error)) {
      m_problem = "list: " + take(error);
      continue;
    }
    std::map<std::string, bool> uids;
    for (GSList* item = objects; item; item = item->next) {
      auto* component = static_cast<ECalComponent*>(item->data);
      uids[e_cal_component_get_uid(component)] = true;
    }
    e_util_free_nullable_object_slist(objects);
    for (const auto& [uid, unused] : uids) {
      if (!e_cal_client_remove_object_sync(client, uid.c_str(), nullptr, E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE,
                                           nullptr, &error)) {
        m_problem = "remove: " + take(error);
      }
    }
  }
}

void EdsSeeder::add(const std::string& calendar, const std::string& vcalendar) {
  auto found = m_impl->clients.find(calendar);
  if (found == m_impl->clients.end()) {
    m_problem = "no client for " + calendar;
    return;
  }
  ICalComponent* component = i_cal_parser_parse_string(vcalendar.c_str());
  if (!component) {
    m_problem = "unparsable calendar";
    return;
  }
  GError* error = nullptr;
  if (!e_cal_client_receive_objects_sync(found->second, component, E_CAL_OPERATION_FLAG_NONE, nullptr, &error)) {
    m_problem = "receive: " + take(error);
  }
  g_object_unref(component);
}

}  // namespace vuro::testing::notes
