// The page entry's first import: the start's requests go out as soon as the code that sends them
// has been evaluated, before the components' code is.
import { sendStartRequestsNow } from './startRequests';

sendStartRequestsNow();
