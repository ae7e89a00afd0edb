// Where the conversation with the server stands: the number of the last event sent, and of
// the reply whose changes are being applied (0 while applying a push or a new state). A
// control compares the two to tell a server value that answers an event sent before the
// user's latest typing, which must not overwrite that typing.
export const sequence = { lastSent: 0, answering: 0 };
