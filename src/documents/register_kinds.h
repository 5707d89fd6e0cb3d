// Short names for the schema's register kinds, for the units of the documents
// layer that write and read the registers' rows: `sales::kUnp` is column
// data::sales_register::kUnp of a sales register row.
#pragma once

#include "data/schema.h"

namespace orvel::documents::register_kinds {

namespace line = data::line_register;
namespace sales = data::sales_register;
namespace payments = data::payments_register;
namespace items = data::items_register;
namespace storno = data::storno_register;
namespace annulled = data::annulled_register;
namespace service = data::service_register;
namespace event_log = data::event_register;
namespace orders = data::orders_register;
namespace invoices = data::invoice_register;

}  // namespace orvel::documents::register_kinds
