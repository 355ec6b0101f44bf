"""A WebDriver BiDi session over a websocket: commands in order, each answered before the next.
The tests subscribe to no events, so every message that comes back answers a command."""

import itertools
import json
import math

import websocket

# Generous: the machines these tests run on are shared, and only a failure waits this long.
ANSWER_TIMEOUT_S = 120


class BiDiError(Exception):
    pass


class BiDiConnection:
    def __init__(self, url):
        # The browser refuses a connection that names an origin, as a web page's would.
        self._socket = websocket.create_connection(url, timeout=ANSWER_TIMEOUT_S,
                                                   suppress_origin=True)
        self._ids = itertools.count(1)

    def command(self, method, **params):
        """The result of `method`."""
        command_id = next(self._ids)
        self._socket.send(json.dumps({'id': command_id, 'method': method, 'params': params}))
        while True:
            message = json.loads(self._socket.recv())
            if message.get('id') == command_id:
                break
        if message['type'] == 'error':
            raise BiDiError(f'{method}: {message["error"]}: {message["message"]}')
        return message['result']

    def close(self):
        self._socket.close()


NUMBERS = {'NaN': math.nan, 'Infinity': math.inf, '-Infinity': -math.inf, '-0': -0.0}


def python_value(remote):
    """A script's result as Python's: JSON's types as json gives them, undefined as None."""
    kind = remote['type']
    if kind in ('undefined', 'null'):
        return None
    if kind == 'number':
        return NUMBERS.get(remote['value'], remote['value'])
    if kind in ('string', 'boolean'):
        return remote['value']
    if kind == 'array':
        return [python_value(item) for item in remote['value']]
    if kind == 'object':
        return {key: python_value(value) for key, value in remote['value']}
    raise BiDiError(f'a script returned a {kind}, which the tests do not read')
