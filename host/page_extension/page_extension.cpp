// Loaded into the web view's own process: gives the page one door for answers that may hold a
// whole journal. The host's reply arrives as one message and becomes an ArrayBuffer as it is,
// where a fetched response is handed over in small pieces and a script message's reply as a string.
#include <webkit2/webkit-web-extension.h>

#include <cstring>

namespace {

constexpr const char* MESSAGE = "tarnvale-read";
constexpr const char* DOOR = "__tarnvaleRead";

struct Call {
  JSCContext* context;
  JSCValue* done;
};

void answer(Call* call, JSCValue* value) {
  g_autoptr(JSCValue) ignored = jsc_value_function_call(call->done, JSC_TYPE_VALUE, value, G_TYPE_NONE);
  g_object_unref(call->done);
  g_object_unref(call->context);
  delete call;
}

void answer_none(Call* call) {
  g_autoptr(JSCValue) none = jsc_value_new_null(call->context);
  answer(call, none);
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  auto* call = static_cast<Call*>(data);
  g_autoptr(GError) error = nullptr;
  g_autoptr(WebKitUserMessage) reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, &error);
  GVariant* body = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  if (body == nullptr || !g_variant_is_of_type(body, G_VARIANT_TYPE_BYTESTRING)) {
    answer_none(call);
    return;
  }
  // Copied into memory the script engine allocates itself: it refuses an ArrayBuffer over outside memory.
  gsize size = 0;
  const void* bytes = g_variant_get_fixed_array(body, &size, 1);
  g_autoptr(JSCValue) constructor = jsc_context_get_value(call->context, "ArrayBuffer");
  g_autoptr(JSCValue) buffer = jsc_value_constructor_call(constructor, G_TYPE_DOUBLE, static_cast<double>(size), G_TYPE_NONE);
  gsize room = 0;
  void* into = jsc_value_is_array_buffer(buffer) ? jsc_value_array_buffer_get_data(buffer, &room) : nullptr;
  if (room != size || (into == nullptr && size > 0)) {
    answer_none(call);
    return;
  }
  if (size > 0) std::memcpy(into, bytes, size);
  answer(call, buffer);
}

// read(name, argsJson, done): done gets an ArrayBuffer, or null when no answer came.
void read(const char* name, const char* args, JSCValue* done, gpointer data) {
  auto* page = static_cast<WebKitWebPage*>(data);
  if (!jsc_value_is_function(done)) return;
  auto* call = new Call{JSC_CONTEXT(g_object_ref(jsc_value_get_context(done))), JSC_VALUE(g_object_ref(done))};
  if (name == nullptr || args == nullptr) {
    answer_none(call);
    return;
  }
  WebKitUserMessage* message = webkit_user_message_new(MESSAGE, g_variant_new("(ss)", name, args));
  webkit_web_page_send_message_to_view(page, message, nullptr, on_reply, call);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!webkit_frame_is_main_frame(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  g_autoptr(JSCValue) door = jsc_value_new_function(context, DOOR, G_CALLBACK(read), page, nullptr, G_TYPE_NONE, 3,
                                                    G_TYPE_STRING, G_TYPE_STRING, JSC_TYPE_VALUE);
  jsc_context_set_value(context, DOOR, door);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared), nullptr);
}
